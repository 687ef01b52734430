// Construction, accessors and the in-memory edits of CLibraryStore.
#include "store/library_store.h"

#include <cstdlib>
#include <cstring>

#include "store/symlib_format.h"

namespace {

// Replaces field with text cut to the field; false when that changes nothing.
template <std::size_t N>
bool AssignText(char (&field)[N], const char* text) {
  // The text is first cut exactly as it would be stored, so the comparison sees the stored form: a
  // long text whose cut form equals the field counts as no change. A null text is taken as empty.
  char fitted[N];
  CopyTextToField(fitted, text != nullptr ? text : "");
  if (std::strcmp(fitted, field) == 0) return false;
  std::memcpy(field, fitted, N);
  return true;
}

// An edited symbol is written at the next save, and a stream can't announce thumbnail bytes
// that don't follow: a thumbnail the stream was cut inside of (never held, never shown) goes.
void LetGoOfMissingThumbnail(SymbolRecord* r) {
  // A held thumbnail keeps its sizes. Zeroing both sizes of a missing one lets ThumbnailHeld pass,
  // so SaveSymbol writes the edited symbol with no thumbnail instead of passing it over.
  if (r->thumbnail != nullptr) return;
  r->thumbnailStoredSize = 0;
  r->thumbnailRawSize = 0;
}

}  // namespace

// Zeroing leaves every record with null symbols and a zero symbolCount, which SaveLibrary and
// FreeLibrary read as "not loaded".
CLibraryStore::CLibraryStore() : count(0) { std::memset(libraries, 0, sizeof libraries); }

CLibraryStore::~CLibraryStore() {
  // Only the first count records were filled by a scan; the ones after them were never used.
  for (int i = 0; i < count; ++i) FreeLibrary(i);
}

void CLibraryStore::FreeLibrary(int library) {
  LibraryRecord& record = libraries[library];
  if (record.symbols != nullptr) {
    // Pictures are malloc'ed one by one by GetPicture and stay null until read, so each is freed
    // on its own. The thumbnails belong to the arena.
    for (LONG i = 0; i < record.symbolCount; ++i) std::free(record.symbols[i].picture);
  }
  // The thumbnails go with the arena, once no reader holds it any more.
  thumbnailArenas[library].reset();
  std::free(record.symbols);
  record.symbols = nullptr;
  record.symbolCount = 0;
  // Clearing the stamp and the as-is flags means a reload starts over: SaveLibrary compares the
  // file against the stamp taken at load.
  loadedFrom[library] = FileStamp{};
  storedAsIs[library].clear();
}

const char* CLibraryStore::GetLibraryDescription(int library) const {
  return libraries[library].description;
}
const char* CLibraryStore::GetLibraryPath(int library) const { return libraries[library].path; }
int CLibraryStore::GetSymbolCount(int library) const { return libraries[library].symbolCount; }
BOOL CLibraryStore::IsLibraryModified(int library) const { return libraries[library].modified; }

const char* CLibraryStore::GetSymbolName(int library, int symbol) const {
  return Symbol(library, symbol).name;
}
const char* CLibraryStore::GetSymbolDescription(int library, int symbol) const {
  return Symbol(library, symbol).description;
}
double CLibraryStore::GetSymbolScale(int library, int symbol) const {
  return Symbol(library, symbol).scale;
}
const char* CLibraryStore::GetSymbolHyperlink(int library, int symbol) const {
  return Symbol(library, symbol).hyperlink;
}
const char* CLibraryStore::GetSymbolPartId(int library, int symbol) const {
  return Symbol(library, symbol).partId;
}

const BYTE* CLibraryStore::GetThumbnail(int library, int symbol, int* storedSize,
                                        int* rawSize) const {
  const SymbolRecord& r = Symbol(library, symbol);
  *storedSize = r.thumbnailStoredSize;
  *rawSize = r.thumbnailRawSize;
  return r.thumbnail;
}

template <std::size_t N>
void CLibraryStore::SetSymbolText(int library, int symbol, char (SymbolRecord::*field)[N], LONG bit,
                                  const char* text) {
  // EditSymbol runs before the comparison, so even an equal value clears the symbol's as-is flag.
  // The next SaveLibrary then rewrites its stream, while the library's modified flag stays as it
  // was.
  SymbolRecord& r = EditSymbol(library, symbol);
  if (!AssignText(r.*field, text)) return;
  LetGoOfMissingThumbnail(&r);
  // FieldsOf writes only the fields whose flag is set, so the new text reaches the file only
  // through this bit.
  r.flags |= bit;
  libraries[library].modified = TRUE;
}

void CLibraryStore::SetSymbolName(int library, int symbol, const char* text) {
  SetSymbolText(library, symbol, &SymbolRecord::name, SYMF_NAME, text);
}
void CLibraryStore::SetSymbolDescription(int library, int symbol, const char* text) {
  SetSymbolText(library, symbol, &SymbolRecord::description, SYMF_DESCRIPTION, text);
}
void CLibraryStore::SetSymbolHyperlink(int library, int symbol, const char* text) {
  SetSymbolText(library, symbol, &SymbolRecord::hyperlink, SYMF_HYPERLINK, text);
}
void CLibraryStore::SetSymbolPartId(int library, int symbol, const char* text) {
  SetSymbolText(library, symbol, &SymbolRecord::partId, SYMF_PARTID, text);
}

void CLibraryStore::SetSymbolScale(int library, int symbol, double scale) {
  SymbolRecord& r = EditSymbol(library, symbol);
  if (r.scale == scale) return;  // a NaN is never equal; -0.0 equals 0.0
  LetGoOfMissingThumbnail(&r);
  r.scale = scale;
  r.flags |= SYMF_SCALE;
  libraries[library].modified = TRUE;
}

void CLibraryStore::SetSymbolDeleted(int library, int symbol, int deleted) {
  SymbolRecord& r = EditSymbol(library, symbol);
  // The values are compared as ints: passing 2 over a stored TRUE (1) counts as a change.
  if (r.deleted == deleted) return;
  // No flag bit is set here. SaveSymbol destroys the stream of a deleted symbol instead of writing
  // its fields.
  r.deleted = deleted;
  libraries[library].modified = TRUE;
}

int CLibraryStore::IsSymbolDeleted(int library, int symbol) const {
  return Symbol(library, symbol).deleted;
}

void CLibraryStore::DeleteSymbol(int library, int symbol) {
  libraries[library].modified = TRUE;
  // Unlike SetSymbolDeleted, this marks the library modified even when the symbol was already
  // deleted.
  EditSymbol(library, symbol).deleted = TRUE;
}

void CLibraryStore::SetLibraryDescription(int library, const char* text) {
  // This does not go through EditSymbol: WriteHeader rewrites the description on every save
  // whatever the as-is flags say.
  CopyTextToField(libraries[library].description, text != nullptr ? text : "");
  libraries[library].modified = TRUE;
}
