#include "screens/list_view.h"

namespace kestrun {

// Until the list view is built, the menu's listing choices come straight back to the menu.
void RunListView(ProgramState&, ViewMode) {}
void DrawListFrame(ProgramState&) {}
void CloseListView(ProgramState&, int, int) {}

}  // namespace kestrun
