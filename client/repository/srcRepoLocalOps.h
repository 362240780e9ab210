#pragma once

#include <QString>

// Whether a local folder or file may go to the trash: it lies below the root's local home
// (not the home itself) and no part of the way down from the home is a link.
bool IsTrashableLocalItem(const QString& localHome, const QString& path);

// Puts the new file in the target's place: a rename, or for a copy a temporary file of the
// target's folder renamed over it, so that a failure leaves both files as they were. The
// source and the target are the same file: nothing happens and false is returned.
bool PlaceLocalFile(const QString& source, const QString& target, bool move, QString* error);
