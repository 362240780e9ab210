#pragma once

#include <memory>

class TFormulaTab;
class TfrmDetail;

// The Formula tab of a detail window: its grids, list and menus in the window's Formula
// pages, its tree the window's task-tree window.
std::unique_ptr<TFormulaTab> MakeDetailFormula(TfrmDetail& window);
