// TCbn: the flat hover button. While the mouse is over it, it paints its caption with
// SpotColor and SpotFontSize, otherwise with NormColor and NormFontSize.
#pragma once

#include <QToolButton>

class TCbn : public QToolButton {
  Q_OBJECT
 public:
  explicit TCbn(QWidget* parent = nullptr);
  TCbn(const QString& caption, QWidget* parent);

  // Colours are colour numbers (0x00BBGGRR).
  int NormColor;
  int SpotColor;
  int NormFontSize;
  int SpotFontSize;

  bool Spot() const { return spot_; }
  // Applies the colour and size of the current state (after changing the four values).
  void Repaint();

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool spot_ = false;
};
