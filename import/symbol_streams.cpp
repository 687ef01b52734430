/*
 * Packs a rendered symbol's thumbnail and picture and writes them through a SymbolStreamSink as
 * two streams of the same name. First comes the library stream with flags, stored and raw sizes,
 * the packed thumbnail, the full name and the scale; then the data stream with the packed picture.
 * Each stream is created, written and closed before the next is opened.
 */
#include "import/symbol_streams.h"

#include <vector>

#include "store/symlib_format.h"

namespace {

// The stored form of one blob, empty when there is nothing to store.
std::vector<BYTE> PackBlob(const void* raw, std::size_t rawSize) {
  if (raw == nullptr || rawSize == 0) return {};
  return PackSymbolBlob(raw, rawSize);
}

}  // namespace

SymbolWrite WriteSymbolStreams(RenderedSymbol* symbol, SymbolStreamSink* sink) {
  // The blobs go with the pass, whatever the outcome.
  GlobalBlockPtr thumbnail = std::move(symbol->thumbnail);
  std::unique_ptr<BYTE[]> picture = std::move(symbol->picture);

  switch (sink->CreateStream(SymbolStorage::Library, symbol->name.c_str())) {
    case StreamOpen::Failed:
      return SymbolWrite::LibraryStreamFailed;
    case StreamOpen::NoStream:
      return SymbolWrite::LibraryStreamMissing;
    case StreamOpen::Created:
      break;
  }

  const void* thumbnailBits = GlobalLock(thumbnail.get());
  // A thumbnail that was never made locks to null and packs to nothing, as does a picture whose
  // buffer could not be had; its raw size still goes into the header.
  std::vector<BYTE> storedThumbnail = PackBlob(thumbnailBits, symbol->thumbnailRawSize);
  std::vector<BYTE> storedPicture = PackBlob(picture.get(), symbol->pictureRawSize);
  if (thumbnailBits != nullptr) GlobalUnlock(thumbnail.get());

  SymbolStreamFields fields;
  fields.header = {symbol->flags, static_cast<LONG>(storedThumbnail.size()),
                   static_cast<LONG>(symbol->thumbnailRawSize),
                   static_cast<LONG>(storedPicture.size()),
                   static_cast<LONG>(symbol->pictureRawSize)};
  fields.thumbnail = storedThumbnail;
  fields.name = symbol->fullName;
  fields.scale = symbol->scale;
  std::vector<BYTE> stream = EncodeSymbolStream(fields);
  HRESULT written = sink->Write(stream.data(), static_cast<ULONG>(stream.size()));
  thumbnail.reset();
  sink->CloseStream();
  if (FAILED(written)) return SymbolWrite::WriteFailed;

  if (sink->CreateStream(SymbolStorage::Data, symbol->name.c_str()) != StreamOpen::Created)
    return SymbolWrite::DataStreamFailed;
  written = sink->Write(storedPicture.data(), static_cast<ULONG>(storedPicture.size()));
  picture.reset();
  sink->CloseStream();
  return FAILED(written) ? SymbolWrite::WriteFailed : SymbolWrite::Written;
}
