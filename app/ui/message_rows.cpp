// message_rows.cpp: the shared image strip and the dates of message rows.
#include "app/ui/message_rows.h"

#include "app/resources/resource_ids.h"
#include "app/ui/result_rules.h"
#include "common/fixed_text.h"
#include "common/resource_text.h"

#include <cstring>

namespace {

// Each picture in the IDB_RESULT_IMAGES strip is 16 x 15 pixels; strip pixels of pure blue
// (kTransparent) become the mask, so they show the background.
constexpr int kImageWidth = 16;
constexpr int kImageHeight = 15;
constexpr COLORREF kTransparent = RGB(0, 0, 255);

// Date, a blank and time, each as the system formats it; false when either
// cannot be formatted.
bool DateAndTime(const DateTime& date, DWORD dateFlags, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return false;
    out[0] = '\0';
    // Entries without a usable date carry kNoDateYear; they give false with out empty, which
    // RowDateText turns into its resource text.
    if (date.year == kNoDateYear)
        return false;
    SYSTEMTIME time;
    static_assert(sizeof time == sizeof date, "DateTime mirrors SYSTEMTIME");
    memcpy(&time, &date, sizeof time);
    time.wDayOfWeek = 0;  // the system works it out; a stored one may be wrong
    char day[96], clock[64];
    if (GetDateFormatA(LOCALE_USER_DEFAULT, dateFlags, &time, nullptr, day, sizeof day) == 0 ||
        GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &time, nullptr, clock, sizeof clock) == 0)
        return false;
    // The time is added only when the date leaves room for the blank and a terminator; otherwise
    // out holds the date alone.
    const size_t n = CopyText(out, capacity, day);
    if (n + 1 < capacity) {
        out[n] = ' ';
        CopyText(out + n + 1, capacity - n - 1, clock);
    }
    return true;
}

}  // namespace

HIMAGELIST ResultImages()
{
    static HIMAGELIST images = nullptr;
    // A failed load or list creation leaves images null, so the next call tries again; a list once
    // made lives for the rest of the process.
    if (images == nullptr) {
        HBITMAP strip = static_cast<HBITMAP>(
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_RESULT_IMAGES), IMAGE_BITMAP, 0, 0, 0));
        if (strip == nullptr)
            return nullptr;
        images = ImageList_Create(kImageWidth, kImageHeight, ILC_COLOR24 | ILC_MASK, IMAGE_COUNT, 0);
        if (images != nullptr)
            ImageList_AddMasked(images, strip, kTransparent);
        // The image list holds its own images after ImageList_AddMasked, so the loaded strip is
        // deleted whether or not the list was made.
        DeleteObject(strip);
    }
    return images;
}

void RowDateText(const DateTime& date, char* out, size_t capacity)
{
    if (!DateAndTime(date, DATE_SHORTDATE, out, capacity))
        LoadResourceText(IDS_INVALID_DATE, out, static_cast<int>(capacity));
}

bool LongDateText(const DateTime& date, char* out, size_t capacity)
{
    return DateAndTime(date, DATE_LONGDATE, out, capacity);
}

HTREEITEM InsertTreeItem(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, int image, LPARAM data,
                         bool children)
{
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = const_cast<char*>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = image;
    insert.item.lParam = data;
    // cChildren 1 shows the expand button before any child item is inserted.
    insert.item.cChildren = children ? 1 : 0;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

void SetUpSingleColumnList(HWND list, DWORD extendedStyle, int width)
{
    ListView_SetExtendedListViewStyle(list, extendedStyle);
    if (width == 0) {
        RECT area;
        GetClientRect(list, &area);
        // For example, a 300-pixel client area and a 17-pixel scroll bar give a 283-pixel column,
        // leaving room for the vertical scroll bar.
        width = area.right - GetSystemMetrics(SM_CXVSCROLL);
    }
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = width;
    ListView_InsertColumn(list, 0, &column);
}

MessageEntry* RowEntry(HWND list, int row)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // A negative row returns null without asking the list; the lParam is whatever pointer the rows
    // were inserted with.
    if (row < 0 || !ListView_GetItem(list, &item))
        return nullptr;
    return reinterpret_cast<MessageEntry*>(item.lParam);
}
