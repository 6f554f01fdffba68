#include "core/numbered_error.h"

#include "core/text_codec.h"

namespace tovak {

NumberedError::NumberedError(int32_t number, std::wstring source, std::wstring description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {
  what_ = std::to_string(number_) + " " + EncodeUnicode(kCpUtf8, source_) + ": " +
          EncodeUnicode(kCpUtf8, description_);
}

std::wstring StandardDescription(int32_t number) {
  switch (number) {
    case kErrFileNotFound: return L"File not found";
    case kErrDeviceIo: return L"Device I/O error";
    case kErrFileExists: return L"File already exists";
    case kErrPermissionDenied: return L"Permission denied";
    case kErrPathFileAccess: return L"Path/File access error";
    default: return L"Operation error";
  }
}

NumberedError MakeError(int32_t number, const std::wstring& source) {
  return NumberedError(number, source, StandardDescription(number));
}

int32_t MapSystemError(uint32_t e, ErrorMapping mapping) {
  switch (e) {
    case 2: case 3: case 20: case 53: case 110: case 123:
      return kErrFileNotFound;
    case 267:
      return mapping == ErrorMapping::Folder ? kErrFileNotFound : kErrOperation;
    case 5: case 12: case 19: case 29: case 65:
      return kErrPermissionDenied;
    case 32:
      return (mapping == ErrorMapping::Move || mapping == ErrorMapping::ShellMove ||
              mapping == ErrorMapping::StreamCopy) ? kErrPermissionDenied : kErrOperation;
    case 74:
      return (mapping == ErrorMapping::Move || mapping == ErrorMapping::ShellMove) ? kErrPermissionDenied
                                                                                  : kErrOperation;
    case 116: case 120:
      return mapping == ErrorMapping::ShellMove ? kErrPermissionDenied : kErrOperation;
    case 183:
      return kErrFileExists;
    default:
      return kErrOperation;
  }
}

NumberedError SystemCallError(uint32_t systemError, ErrorMapping mapping, const std::wstring& source,
                              const std::wstring& operationText) {
  int32_t number = MapSystemError(systemError, mapping);
  if (number != kErrOperation) return MakeError(number, source);
  return NumberedError(kErrOperation, source, operationText + std::to_wstring(systemError));
}

}  // namespace tovak
