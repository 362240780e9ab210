#pragma once

// The container dialog behind the task-tree windows' "New" and "Modify": installed once at
// start-up, before any window opens.
void InstallNewTaskForms();
