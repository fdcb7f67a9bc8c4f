// Painting a page model onto paged devices (printers, PDF writers).
#pragma once

#include "platform/report/PageModel.h"

#include <QPageLayout>
#include <QPagedPaintDevice>

namespace report {

// The device page layout for a paper: its size, orientation, no margins (the model's
// positions are from the paper's corner).
QPageLayout PageLayoutOf(const Paper& paper);
// Paints every page of the model; false when there is no page or the device fails.
bool PaintModel(QPagedPaintDevice& device, const PageModel& model);

}  // namespace report
