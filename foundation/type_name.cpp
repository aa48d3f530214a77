/*
 * Builds the text that log lines show for a scene object, giving "null" for a null pointer.
 */
#include "foundation/type_name.h"

#include "engine/core/object.h"

std::string ObjectText(const eng::Object* o) {
    if (!o) return "null";
    return o->name() + " (eng::Object)";
}
