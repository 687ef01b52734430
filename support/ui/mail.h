// Sending a file as a mail attachment through the user's mail program.
#pragma once

// Offers the file (its full path, ANSI code page) to the user's mail program through
// `xdg-email --attach`, with the wait cursor and the application's windows disabled until the
// program answers or a while has passed. Reports through three message boxes only: the mail
// system is missing (xdg-email not found, or a tool it needs), invalid (it can't be run or
// refuses the call), or failed; a cancelled send is silent.
void SendFileByMail(const char* path);
