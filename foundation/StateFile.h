#pragma once

#include <string>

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
