// Everything the plug-in hands to the host: the record lists, their type
// catalogue and the exchange-record layouts.
#pragma once

#include "records/geometry_records.h"
#include "records/import_lists.h"
#include "records/record_list.h"
#include "records/texture_records.h"
