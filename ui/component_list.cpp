// The component list: one row with a check box per listed component.
#include "ui/controls.h"
#include "ui/wizard_dialog.h"

namespace saddlebag {

namespace {
// In a list view with check boxes, state image 1 is the clear box and 2 the ticked box.
constexpr int kBoxClear = 1;
constexpr int kBoxTicked = 2;
// Above five rows the list shows a vertical scroll bar, and the column is narrowed to make room
// for it.
constexpr int kMaxRowsWithoutScrollBar = 5;
}  // namespace

void WizardDialog::setupComponentList() {
    componentListWindow = GetDlgItem(dialogWindow, control::kComponentList);
    RECT client;
    GetClientRect(componentListWindow, &client);
    // A mask of 0 applies the new value to every extended style, so the list ends up with only
    // these two.
    SendMessageA(componentListWindow, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_CHECKBOXES | LVS_EX_FLATSB);
    char heading[] = "<>";
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_IMAGE;
    // One column spans the whole client area, so the name can fill the row.
    column.cx = client.right - client.left;
    column.pszText = heading;
    column.iSubItem = 0;
    SendMessageA(componentListWindow, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    // The licence page hides it again.
    ShowWindow(componentListWindow, SW_SHOW);
}

void WizardDialog::fillComponentList() {
    for (size_t i = 0; i < components.size(); ++i) {
        const Component& component = components[i];
        if (!component.visible) continue;
        LVITEMA row{};
        row.mask = LVIF_TEXT;
        // The current row count is the next free index, so each row is appended at the end.
        row.iItem = static_cast<int>(SendMessageA(componentListWindow, LVM_GETITEMCOUNT, 0, 0));
        row.iSubItem = 0;
        row.pszText = const_cast<char*>(component.name.c_str());
        // The index the list actually assigned is used for the two calls that follow.
        int index = static_cast<int>(
            SendMessageA(componentListWindow, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));

        LVITEMA data{};
        data.mask = LVIF_PARAM;
        data.iItem = index;
        data.iSubItem = 0;
        // The row stores the component's position in components, not its row index, because hidden
        // components leave gaps. With component 1 hidden, row 1 holds component 2.
        data.lParam = static_cast<LPARAM>(i);
        SendMessageA(componentListWindow, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));

        LVITEMA state{};
        state.stateMask = LVIS_STATEIMAGEMASK;
        // The initial tick follows component.selected.
        state.state = INDEXTOSTATEIMAGEMASK(component.selected ? kBoxTicked : kBoxClear);
        SendMessageA(componentListWindow, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&state));
    }
    if (SendMessageA(componentListWindow, LVM_GETITEMCOUNT, 0, 0) > kMaxRowsWithoutScrollBar) {
        // The rows then fit beside the vertical scroll bar, without a
        // horizontal one.
        auto width = static_cast<int>(SendMessageA(componentListWindow, LVM_GETCOLUMNWIDTH, 0, 0));
        width -= GetSystemMetrics(SM_CXVSCROLL);
        SendMessageA(componentListWindow, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(width, 0));
    }
}

void WizardDialog::onComponentItemChanged(const NMLISTVIEW& change) {
    LVITEMA row{};
    row.mask = LVIF_PARAM;
    row.iItem = change.iItem;
    SendMessageA(componentListWindow, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&row));
    // Rows carry their component's number; anything else names none.
    bool known = row.lParam >= 0 && static_cast<size_t>(row.lParam) < components.size();
    if (known) {
        Component& component = components[static_cast<size_t>(row.lParam)];
        // Old state 0: the list is still being filled.
        if (change.uChanged == LVIF_STATE && change.uOldState != 0) {
            // The state image index sits in bits 12 and up of the item state, the shift that
            // INDEXTOSTATEIMAGEMASK applies. Any image other than the clear box counts as ticked.
            auto image = static_cast<int>(SendMessageA(componentListWindow, LVM_GETITEMSTATE,
                                                       static_cast<WPARAM>(change.iItem),
                                                       LVIS_STATEIMAGEMASK) >>
                                          12);
            component.selected = image != kBoxClear;
        }
        // A row that becomes selected shows its component's description.
        if ((change.uNewState & LVIS_SELECTED) != 0)
            SetDlgItemTextA(dialogWindow, control::kDescription, component.description.c_str());
    }
    // The space line is refreshed after every change, whether or not the row named a component.
    refreshSpace();
}

}  // namespace saddlebag
