#include "pack/package_builder.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "core/definition_file.h"
#include "core/text_codec.h"
#include "pack/definition_check.h"
#include "pack/package_files.h"
#include "pack/pe_resources.h"
#include "resource_ids.h"

namespace fs = std::filesystem;

namespace tovak::pack {
namespace {

const wchar_t kTool[] = L"tovak-pack: ";

bool ReadBytes(const fs::path& path, std::string& bytes) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::wstring Located(const std::wstring& file, const DefinitionCheckProblem& p) {
  std::wstring text = file + (p.line > 0 ? L":" + std::to_wstring(p.line) : std::wstring()) + L": " + p.message;
  if (p.windows.empty()) return text;
  return text + (p.windows.rfind(L"every", 0) == 0 ? L" (on " : L" (on Windows ") + p.windows + L")";
}

PackReport Failure(int code, const std::wstring& message) {
  PackReport report;
  report.exitCode = code;
  report.errors.push_back(kTool + message);
  return report;
}

// Setup.exe with the scrambled definition as RCDATA 17; a message in `error` when the stub cannot take it.
std::string PackedSetup(const fs::path& stub, const std::string& definition, std::wstring& error) {
  std::string image;
  if (!ReadBytes(stub, image)) {
    error = TextFromPath(stub) + L": cannot read the Setup.exe to pack into";
    return std::string();
  }
  try {
    return SetResource(image, kRtRcData, kDefinitionResourceId, 0, ScrambleDefinition(definition));
  } catch (const PeFormatError& e) {
    error = TextFromPath(stub) + L": not a Setup.exe that can be packed: " + DecodeUnicode(kCpUtf8, e.what());
    return std::string();
  }
}

bool WriteDistribution(const PackRequest& request, const std::string& setup, const PackageFilePlan& plan,
                       std::wstring& error) {
  std::error_code ec;
  fs::create_directories(request.output, ec);
  if (!WriteBytes(request.output / "Setup.exe", setup)) {
    error = TextFromPath(request.output / "Setup.exe") + L": cannot write";
    return false;
  }
  fs::path root = request.definition.parent_path().empty() ? fs::path(".") : request.definition.parent_path();
  for (const auto& relative : plan.folders) {
    if (!fs::create_directories(request.output / relative, ec) && ec) {
      error = TextFromPath(request.output / relative) + L": cannot create: " + DecodeUnicode(kCpUtf8, ec.message());
      return false;
    }
  }
  for (const auto& relative : plan.files) {
    fs::path target = request.output / relative;
    fs::create_directories(target.parent_path(), ec);
    if (!fs::copy_file(root / relative, target, fs::copy_options::overwrite_existing, ec)) {
      error = TextFromPath(target) + L": cannot copy: " + DecodeUnicode(kCpUtf8, ec.message());
      return false;
    }
  }
  return true;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

PackReport BuildPackage(const PackRequest& request) {
  const std::wstring file = TextFromPath(request.definition);
  std::string bytes;
  if (!ReadBytes(request.definition, bytes)) return Failure(kPackUsageOrFileError, file + L": cannot read the definition file");
  fs::path root = request.definition.parent_path().empty() ? fs::path(".") : request.definition.parent_path();
  if (SameFolder(root, request.output))
    return Failure(kPackUsageOrFileError, TextFromPath(request.output) + L": the output folder must not be the definition file's folder");

  PackReport report;
  int encoding = DetectTextEncoding(bytes);
  CrLfBytes crlf = ToCrLfLineEnds(bytes, encoding);
  std::wstring text = DecodeDefinitionText(crlf.bytes, encoding);
  std::vector<std::wstring> warnings;
  std::vector<DefinitionCheckProblem> problems = CheckDefinition(text, warnings);
  PackageFilePlan plan = PlanPackageFiles(root, LinesWhenEveryConditionHolds(text), {request.definition, request.output});
  problems.insert(problems.end(), plan.problems.begin(), plan.problems.end());
  if (crlf.converted) report.out.push_back(kTool + file + L": converted line ends to CR LF");
  for (const auto& w : warnings) report.out.push_back(file + L": warning: " + w);
  for (const auto& n : plan.notes) report.out.push_back(Located(file, n));
  for (const auto& p : problems) report.errors.push_back(Located(file, p));
  if (!problems.empty()) {
    report.exitCode = kPackDefinitionProblem;
    return report;
  }

  std::wstring error;
  std::string setup = PackedSetup(request.stub, crlf.bytes, error);
  if (setup.empty() || !WriteDistribution(request, setup, plan, error)) {
    report.exitCode = kPackUsageOrFileError;
    report.errors.push_back(kTool + error);
    return report;
  }
  report.out.push_back(std::wstring(kTool) + L"wrote " + TextFromPath(request.output / "Setup.exe") + L" and " +
                       std::to_wstring(plan.files.size()) + L" package file(s)");
  return report;
}

}  // namespace tovak::pack
