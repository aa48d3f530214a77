#pragma once
// Every component type the layout files may name, registered once with the layout loader, and the
// loader installed as the source of screen templates.
namespace ws::app {
void registerLayoutTypes();
}
