// The storage layer in one include: sessions, databases, tables, queries, fields, data
// sources (namespace db).
#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/Filter.h"
#include "platform/db/Query.h"
#include "platform/db/Schema.h"
#include "platform/db/Session.h"
#include "platform/db/SqlTranslator.h"
#include "platform/db/Table.h"
#include "platform/db/Value.h"
