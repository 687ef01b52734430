// The application's profile: sections of named entries, as the framework keeps them.
//
// Over QSettings. Once AfxSetRegistryKey has named the company, the profile is the settings of
// that organisation and the application (the registry key Software\<company>\<application> on
// Windows, <config>/<company>/<application>.conf under XDG_CONFIG_HOME elsewhere). Before that
// it is the framework's default profile file, <config>/<application>.ini. A section holds
// entries; "GUI10/Toolbars" is a section nested in "GUI10". Texts are ANSI strings.
#pragma once

#include <string>
#include <vector>

#include "platform/win/types.h"

// The application name, also the name of the profile ("KvZozOriVaradid").
void AfxSetProfileApplication(const char* application);
// SetRegistryKey: from now on the profile lives under the company.
void AfxSetRegistryKey(const char* company);

std::string AfxGetProfileString(const char* section, const char* entry,
                                const char* defaultValue = nullptr);
// An absent entry, or one that is not a number, gives the default.
int AfxGetProfileInt(const char* section, const char* entry, int defaultValue);
std::vector<BYTE> AfxGetProfileBinary(const char* section, const char* entry);
BOOL AfxWriteProfileString(const char* section, const char* entry, const char* value);
BOOL AfxWriteProfileInt(const char* section, const char* entry, int value);
BOOL AfxWriteProfileBinary(const char* section, const char* entry, const std::vector<BYTE>& data);
// Removes a whole section with its nested sections.
BOOL AfxDeleteProfileSection(const char* section);
