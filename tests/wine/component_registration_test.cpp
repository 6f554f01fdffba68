// Component registration and the shared DLL counter on the Windows that Wine
// provides: a component of ours registers itself inside the process (which
// has the components' own bitness) and through the system's registration
// tool, and counters land in the registry view of the file's bitness.
#include "engine/component_registration.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/win32_machine.h"
#include "support/held_file.h"
#include "support/scratch.h"

namespace tovak {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;

const RegistryKey kProbeKey{RegistryRoot::CurrentUser, L"Software\\TovakSelfRegisteringProbe", RegistryView::Default};

class RealComponentsTest : public ::testing::Test {
 protected:
  RealComponentsTest() {
    os.Detect();
    state.SystemFolder = system.SystemDirectory();
  }
  bool ProbeRegistered() {
    RegistryValue value;
    return registry.QueryValue(kProbeKey, L"Registered", value) == platform::kOk && value == DwordValue(1);
  }

  platform::Win32Machine real;
  platform::Win32System& system = real.system;
  platform::Win32Registry& registry = real.registry;
  UnicodeFile files{real.machine};
  OSInfoReboot os{system};
  InstallerState state;
  Win64Redirection redirection{system};
  ProgramLauncher launcher{files, system, real.programStart, &real.processes};
  NoRunLog log;
  Services services{files, os, redirection, launcher, log};
  ComponentRegistration components{state, real.machine, services};
  const std::wstring probe = testing::NextToThisProgram(L"tovak_self_registering_probe.dll");
};

// Only the tests of the probe touch its key: tests run in parallel, and one
// that cleared the key while another registers the probe would fail that one.
class SelfRegisteringProbeTest : public RealComponentsTest {
 protected:
  SelfRegisteringProbeTest() { testing::RemoveKeyTree(registry, kProbeKey); }
  ~SelfRegisteringProbeTest() override { testing::RemoveKeyTree(registry, kProbeKey); }
};

TEST_F(SelfRegisteringProbeTest, AComponentOfOursRegistersItselfInsideTheProcessAndThroughTheSystemsTool) {
  ASSERT_TRUE(components.RegisterComponent32(probe));
  EXPECT_TRUE(ProbeRegistered());
  EXPECT_TRUE(components.UnregisterComponent32(probe));
  EXPECT_EQ(registry.OpenKey(kProbeKey), 2u);
  // A library without the entry, and no library at all.
  EXPECT_FALSE(components.RegisterComponent32(testing::NextToThisProgram(L"tovak_planted_probe.dll")));
  EXPECT_FALSE(components.RegisterComponent32(testing::NextToThisProgram(L"no_such_component.dll")));
  // An entry that has not ended in time counts as failed, and Setup runs on.
  const platform::ComponentEntryRun slow = system.CallComponentEntry(probe, "SlowEntry", 100);
  EXPECT_FALSE(slow.ended);
  EXPECT_TRUE(slow.timedOut);

  // Through the system's registration tool: one test with the in-process
  // part, as both change the same value of the probe.
  ASSERT_TRUE(components.RegisterComponent64(state.SystemFolder, probe));
  EXPECT_TRUE(ProbeRegistered());
  EXPECT_TRUE(components.UnregisterComponent64(state.SystemFolder, probe));
  EXPECT_EQ(registry.OpenKey(kProbeKey), 2u);
  EXPECT_FALSE(components.RegisterComponent64(state.SystemFolder, testing::NextToThisProgram(L"tovak_planted_probe.dll")))
      << "the tool's exit code tells the failure";
  EXPECT_FALSE(components.RegisterComponent64(L"C:\\no such folder", probe));
}

// The entry's own result decides, in the process and through the tool; the
// entry runs with COM apartment-threaded on its thread. A failing probe
// writes nothing, so this test leaves the probe's key to the one above.
TEST_F(RealComponentsTest, ARegistrationThatReportsFailureCountsAsFailed) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"TOVAK_PROBE_FAIL", L"1"));
  const platform::ComponentEntryRun run = system.CallComponentEntry(probe, "DllRegisterServer", kRegistrationTimeoutMs);
  EXPECT_TRUE(run.ended);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, static_cast<int32_t>(0x80040201u));
  EXPECT_FALSE(components.RegisterComponent32(probe));
  EXPECT_FALSE(components.RegisterComponent64(state.SystemFolder, probe)) << "the tool inherits the variable";
  SetEnvironmentVariableW(L"TOVAK_PROBE_FAIL", nullptr);

  const platform::ComponentEntryRun apartment = system.CallComponentEntry(probe, "ApartmentEntry", kRegistrationTimeoutMs);
  EXPECT_TRUE(apartment.ended);
  EXPECT_EQ(apartment.result, 0) << "COM apartment-threaded on the entry's thread";
}

TEST_F(RealComponentsTest, SharedDllCountersLandInTheViewOfTheFilesBitness) {
  ASSERT_TRUE(os.Is64BitWindows());
  const std::wstring path = L"C:\\TovakTest-" + std::to_wstring(GetCurrentProcessId()) + L"\\shared.dll";
  auto counter = [&](RegistryView view) {
    RegistryValue value;
    uint32_t count = 0;
    if (registry.QueryValue({RegistryRoot::LocalMachine, kSharedDllsKey, view}, path, value) != platform::kOk) return -1;
    return ReadRegistryDword(value, count) ? static_cast<int>(count) : -2;
  };
  EXPECT_EQ(components.UpdateSharedDllCount(path, false, 0, true), kSharedCountWritten);
  EXPECT_EQ(counter(RegistryView::Bits32), 2);
  EXPECT_EQ(counter(RegistryView::Bits64), -1);
  EXPECT_EQ(components.UpdateSharedDllCount(path, true, 0, false), kSharedCountWritten);
  EXPECT_EQ(counter(RegistryView::Bits64), 1);
  EXPECT_EQ(components.UpdateSharedDllCount(path, true, -1, false), kSharedCountNoUser);
  EXPECT_EQ(counter(RegistryView::Bits64), -1);
  EXPECT_EQ(components.UpdateSharedDllCount(path, false, -1, false), kSharedCountWritten);
  EXPECT_EQ(components.UpdateSharedDllCount(path, false, -1, false), kSharedCountNoUser);
  EXPECT_EQ(counter(RegistryView::Bits32), -1);
}

}  // namespace
}  // namespace tovak
