// Everything the plug-in hands to the host: the record lists and the
// records' layouts and types.
#pragma once

#include "dll/records/import_lists.h"
#include "dll/records/record_list.h"
#include "dll/records/texture_records.h"
#include "protocol/records.h"
