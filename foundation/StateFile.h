#pragma once

#include <string>
#include <string_view>

class TStreamData;

// Reads a record the program wrote itself (state, caches, lists, settings) and keeps it
// only when it is whole. A file that is there but cannot be read whole (cut by a crash,
// damaged, empty, a folder in its place) is no record at all: the record is left empty and
// the log names the file once, so that its readers start afresh instead of trusting half.
// A missing file is simply false.
bool LoadStateFile(TStreamData& record, const std::string& path);
// For a reader that takes a list by place, once it is done: a record cut between two fields
// still walks whole, but then the reader's last field was not there or it stopped short.
bool ReadToTheEnd(const TStreamData& record);
// The one line for a state file that is there but of no use, with the reason.
void LogUnusableStateFile(const std::string& path, const std::string& reason);

// Writes a file the program keeps (state, caches, lists, settings) over the old one, whole
// or not at all. A write that fails leaves the old file and names the file and the reason in
// the log, as a read that fails does: what was kept only in memory is lost at the end.
bool SaveStateFile(const std::string& path, std::string_view bytes);
bool SaveStateFile(const TStreamData& record, const std::string& path);
// The one line for a state file or its folder that could not be written, with the reason.
void LogUnsavedStateFile(const std::string& path, const std::string& reason);
