/*
 * Stores and reads profile entries through QSettings, opening a fresh settings object on each call
 * from the application and company names kept in one static record. Until a company is named,
 * entries go to an INI file named after the application in the generic config folder. After that
 * they go to the native per-user store for that company and application. Entries are addressed as
 * "section/entry", and integers and byte blocks are kept as text.
 */
#include "platform/toolkit/profile.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

#include "platform/toolkit/text.h"

namespace {

struct ProfileNames {
  std::string application = "KvZozOriVaradid";
  std::string company;
};

ProfileNames& Names() {
  static ProfileNames names;
  return names;
}

// Opened per call, so a name set later takes effect on the very next read or write; entries
// already stored stay where they were written.
std::unique_ptr<QSettings> OpenProfile() {
  const ProfileNames& names = Names();
  if (!names.company.empty()) {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringFromAnsi(names.company),
                                       QStringFromAnsi(names.application));
  }
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return std::make_unique<QSettings>(folder + "/" + QStringFromAnsi(names.application) + ".ini",
                                     QSettings::IniFormat);
}

// Example: ("GUI10/Toolbars", "Count") gives "GUI10/Toolbars/Count"; a null part becomes empty.
QString Key(const char* section, const char* entry) {
  return QStringFromAnsi(section ? section : "") + "/" + QStringFromAnsi(entry ? entry : "");
}

BOOL Write(const char* section, const char* entry, const QVariant& value) {
  auto settings = OpenProfile();
  settings->setValue(Key(section, entry), value);
  // sync writes at once, so status reports whether the store took the value.
  settings->sync();
  return settings->status() == QSettings::NoError;
}

}  // namespace

void AfxSetProfileApplication(const char* application) {
  Names().application = application ? application : "";
}

void AfxSetRegistryKey(const char* company) { Names().company = company ? company : ""; }

std::string AfxGetProfileString(const char* section, const char* entry, const char* defaultValue) {
  QVariant value = OpenProfile()->value(Key(section, entry));
  if (!value.isValid()) return defaultValue ? defaultValue : "";
  return AnsiFromQString(value.toString());
}

int AfxGetProfileInt(const char* section, const char* entry, int defaultValue) {
  QVariant value = OpenProfile()->value(Key(section, entry));
  bool ok = false;
  // Stored text is trimmed before parsing: " 42" gives 42, while "4x" gives the default.
  int number = value.toString().trimmed().toInt(&ok);
  return value.isValid() && ok ? number : defaultValue;
}

std::vector<BYTE> AfxGetProfileBinary(const char* section, const char* entry) {
  QByteArray bytes =
      QByteArray::fromBase64(OpenProfile()->value(Key(section, entry)).toByteArray());
  return {bytes.begin(), bytes.end()};
}

BOOL AfxWriteProfileString(const char* section, const char* entry, const char* value) {
  if (value == nullptr) {
    auto settings = OpenProfile();
    // A null value deletes the entry. The settings object writes the removal when it is destroyed
    // at the end of this block, and TRUE is returned without a status check.
    settings->remove(Key(section, entry));
    return TRUE;
  }
  return Write(section, entry, QStringFromAnsi(value));
}

BOOL AfxWriteProfileInt(const char* section, const char* entry, int value) {
  return Write(section, entry, value);
}

BOOL AfxWriteProfileBinary(const char* section, const char* entry, const std::vector<BYTE>& data) {
  QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  // Base64 turns any byte sequence into plain text that both INI and native stores can hold.
  return Write(section, entry, QString::fromLatin1(bytes.toBase64()));
}

BOOL AfxDeleteProfileSection(const char* section) {
  auto settings = OpenProfile();
  // Removing a group key removes every entry below it, nested sections included.
  settings->remove(QStringFromAnsi(section ? section : ""));
  return TRUE;
}
