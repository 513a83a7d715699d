// The plug-in's texture-name rule for pofhost, from the rule's one source,
// without the texture lookup around it in the plug-in. Programs that link
// the plug-in's core have it from there and do not link this.
#include <cstring>

#include "dll/texture/texture_slots.h"

#include "dll/texture/texture_name_rule.inc"
