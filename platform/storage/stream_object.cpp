/*
 * Implements the stream and enumerator interfaces. A StreamObject holds the file reference, its
 * entry id, its open mode, the stream's chain and its own seek position; it marks the entry open
 * for its lifetime and passes reads, writes and size changes to the compound file, which updates
 * the chain in place. EnumObject walks a copy of the entries it was given, with an index that
 * Next, Skip and Reset move.
 */
#include <algorithm>
#include <utility>

#include "platform/storage/objects.h"

namespace cfb {

StreamObject::StreamObject(FileRef file, std::uint32_t id, DWORD mode, StreamChain chain)
    : file_(std::move(file)), id_(id), mode_(mode), chain_(std::move(chain)) {
  file_->MarkOpen(id_);
}

StreamObject::~StreamObject() { file_->MarkClosed(id_); }

HRESULT StreamObject::CanChange() const {
  if ((mode_ & 3) == STGM_READ || !file_->Writable()) return STG_E_ACCESSDENIED;
  return file_->failure();
}

HRESULT StreamObject::Read(void* buffer, ULONG count, ULONG* read) {
  if (read != nullptr) *read = 0;
  if (buffer == nullptr && count != 0) return STG_E_INVALIDPOINTER;
  // Write-only streams refuse reads; read-only streams are refused by CanChange when written.
  if ((mode_ & 3) == STGM_WRITE) return STG_E_ACCESSDENIED;
  std::size_t done = 0;
  HRESULT hr = file_->ReadStream(id_, &chain_, position_, buffer, count, &done);
  // The position moves by the bytes actually read, 0 when ReadStream failed.
  position_ += done;
  if (read != nullptr) *read = static_cast<ULONG>(done);
  return hr;
}

HRESULT StreamObject::Write(const void* buffer, ULONG count, ULONG* written) {
  if (written != nullptr) *written = 0;
  if (buffer == nullptr && count != 0) return STG_E_INVALIDPOINTER;
  HRESULT hr = CanChange();
  if (FAILED(hr)) return hr;
  hr = file_->WriteStream(id_, &chain_, position_, buffer, count);
  if (FAILED(hr)) return hr;
  // On failure the position and *written stay unchanged, though pieces before the failing one may
  // already be in the stream.
  position_ += count;
  if (written != nullptr) *written = count;
  return S_OK;
}

HRESULT StreamObject::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
  std::int64_t base;
  switch (origin) {
    case STREAM_SEEK_SET:
      base = 0;
      break;
    case STREAM_SEEK_CUR:
      base = static_cast<std::int64_t>(position_);
      break;
    case STREAM_SEEK_END:
      // STREAM_SEEK_END measures from the size the stream has now.
      base = static_cast<std::int64_t>(file_->Entry(id_).size);
      break;
    default:
      return STG_E_INVALIDFUNCTION;
  }
  std::int64_t target;
  // A position past the end is allowed: reads there give 0 bytes, and a write grows the stream and
  // zero-fills the gap.
  if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0)
    return STG_E_INVALIDFUNCTION;
  position_ = static_cast<std::uint64_t>(target);
  if (newPosition != nullptr) newPosition->QuadPart = position_;
  return S_OK;
}

HRESULT StreamObject::SetSize(ULARGE_INTEGER newSize) {
  HRESULT hr = CanChange();
  if (FAILED(hr)) return hr;
  return file_->SetStreamSize(id_, &chain_, newSize.QuadPart);
}

HRESULT StreamObject::Commit(DWORD) {
  // The file commits when its storage does, or when it is released.
  return file_->Writable() ? file_->failure() : S_OK;
}

HRESULT StreamObject::Stat(STATSTG* stat, DWORD flag) {
  const DirEntry& entry = file_->Entry(id_);
  return FillStat(entry, entry.name, mode_, flag, stat);
}

HRESULT EnumObject::Next(ULONG count, STATSTG* elements, ULONG* fetched) {
  if (fetched != nullptr) *fetched = 0;
  if (elements == nullptr && count != 0) return STG_E_INVALIDPOINTER;
  ULONG done = 0;
  while (done < count && next_ < elements_.size()) {
    const DirEntry& entry = elements_[next_];
    HRESULT hr = FillStat(entry, entry.name, 0, STATFLAG_DEFAULT, &elements[done]);
    if (FAILED(hr)) {
      // On failure the names already handed out are freed, so the caller owns none of them.
      for (ULONG i = 0; i < done; ++i) CoTaskMemFree(elements[i].pwcsName);
      return hr;
    }
    ++done;
    ++next_;
  }
  if (fetched != nullptr) *fetched = done;
  // S_FALSE whenever fewer than count elements were given, including none at the end.
  return done == count ? S_OK : S_FALSE;
}

HRESULT EnumObject::Skip(ULONG count) {
  std::size_t left = elements_.size() - next_;
  // Clamped, so skipping past the end leaves the enumerator at its end.
  next_ += std::min<std::size_t>(count, left);
  return count <= left ? S_OK : S_FALSE;
}

HRESULT EnumObject::Reset() {
  next_ = 0;
  return S_OK;
}

}  // namespace cfb
