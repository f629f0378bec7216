// wab_interfaces.h: the parts of the Windows Address Book that the address
// book picker uses, declared here from the interfaces' published description:
// WABOpen, the address book, its containers, their contents tables, the mail
// users in them and the object that frees what they hand out.
//
// The objects are COM-style: a table of methods in the documented order,
// called with the system's calling convention. Only the methods the picker
// calls carry their full parameter lists; the others hold their places in
// the tables.
#pragma once
#include <windows.h>
#include <unknwn.h>

namespace wab {

// Property tags: the property's number in the high word, its type in the low.
constexpr ULONG kTypeLong = 0x0003;
constexpr ULONG kTypeString8 = 0x001E;
constexpr ULONG kTypeBinary = 0x0102;
constexpr ULONG kTypeMultiString8 = 0x101E;
constexpr ULONG PropTag(ULONG id, ULONG type) { return (id << 16) | type; }

constexpr ULONG kDisplayName = PropTag(0x3001, kTypeString8);            // PR_DISPLAY_NAME
constexpr ULONG kEmailAddress = PropTag(0x3003, kTypeString8);           // PR_EMAIL_ADDRESS
constexpr ULONG kEntryId = PropTag(0x0FFF, kTypeBinary);                 // PR_ENTRYID
constexpr ULONG kObjectType = PropTag(0x0FFE, kTypeLong);                // PR_OBJECT_TYPE
constexpr ULONG kContactAddresses = PropTag(0x3A56, kTypeMultiString8);  // PR_CONTACT_EMAIL_ADDRESSES

constexpr ULONG kMailUser = 6;        // MAPI_MAILUSER
constexpr ULONG_PTR kBeginning = 0;   // BOOKMARK_BEGINNING

struct Binary {
    ULONG cb;
    BYTE* lpb;
};
struct StringArray {
    ULONG cValues;
    char** lppszA;
};

// One property: its tag and its value, whose member the tag's type names.
struct PropValue {
    ULONG ulPropTag;
    ULONG dwAlignPad;
    union {
        LONG l;
        char* lpszA;
        Binary bin;
        StringArray MVszA;
        LONGLONG li;  // gives the union its documented size and alignment
        double dbl;
    } Value;
};

// A counted list of property tags (the documented record has a one-element
// array that callers make longer).
template <ULONG N>
struct PropTagList {
    ULONG cValues;
    ULONG aulPropTag[N];
};

struct Row {
    ULONG ulAdrEntryPad;
    ULONG cValues;
    PropValue* lpProps;
};
struct RowSet {
    ULONG cRows;
    Row aRow[1];
};

struct MapiProp : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT result, ULONG flags, void** error) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveChanges(ULONG flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProps(void* tags, ULONG flags, ULONG* count, PropValue** values) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPropList(ULONG flags, void** tags) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenProperty() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProps() = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteProps() = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyTo() = 0;
    virtual HRESULT STDMETHODCALLTYPE CopyProps() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNamesFromIDs() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetIDsFromNames() = 0;
};

struct MapiTable : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT result, ULONG flags, void** error) = 0;
    virtual HRESULT STDMETHODCALLTYPE Advise() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStatus() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetColumns(void* tags, ULONG flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryColumns() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRowCount() = 0;
    virtual HRESULT STDMETHODCALLTYPE SeekRow(ULONG_PTR origin, LONG rowCount, LONG* rowsSought) = 0;
    virtual HRESULT STDMETHODCALLTYPE SeekRowApprox() = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPosition() = 0;
    virtual HRESULT STDMETHODCALLTYPE FindRow() = 0;
    virtual HRESULT STDMETHODCALLTYPE Restrict() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateBookmark() = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeBookmark() = 0;
    virtual HRESULT STDMETHODCALLTYPE SortTable() = 0;
    virtual HRESULT STDMETHODCALLTYPE QuerySortOrder() = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryRows(LONG rowCount, ULONG flags, RowSet** rows) = 0;
};

// A container of the address book (IMAPIContainer, and IABContainer after it).
struct Container : MapiProp {
    virtual HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG flags, MapiTable** table) = 0;
};

// A mail user (IMailUser) adds nothing to the property methods.
using MailUser = MapiProp;

struct AddrBook : MapiProp {
    virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG idSize, void* entryId, const IID* iface, ULONG flags,
                                                ULONG* objectType, IUnknown** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEntryIDs() = 0;
    virtual HRESULT STDMETHODCALLTYPE Advise() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateOneOff() = 0;
    virtual HRESULT STDMETHODCALLTYPE NewEntry() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResolveName() = 0;
    virtual HRESULT STDMETHODCALLTYPE Address() = 0;
    virtual HRESULT STDMETHODCALLTYPE Details() = 0;
    virtual HRESULT STDMETHODCALLTYPE RecipOptions() = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDefaultRecipOpt() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPAB(ULONG* idSize, void** entryId) = 0;
};

struct WabObject : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT result, ULONG flags, void** error) = 0;
    virtual HRESULT STDMETHODCALLTYPE AllocateBuffer(ULONG size, void** buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE AllocateMore(ULONG size, void* object, void** buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE FreeBuffer(void* buffer) = 0;
};

// The parameter block of WABOpen as far as the picker fills it (no window,
// no file name, no flags).
struct OpenParam {
    ULONG cbSize;
    HWND hwnd;
    char* szFileName;
    ULONG ulFlags;
};

using OpenFunction = HRESULT(STDMETHODCALLTYPE*)(AddrBook** book, WabObject** object, OpenParam* param,
                                                 DWORD reserved);

}  // namespace wab
