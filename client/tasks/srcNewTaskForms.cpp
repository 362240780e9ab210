/*
 * Keeps one process-wide set of dialog factories, both empty until SetNewTaskForms stores real
 * ones.
 */
#include "client/tasks/srcNewTaskForms.h"

namespace {

TNewTaskForms& forms() {
    static TNewTaskForms theForms;
    return theForms;
}

} // namespace

void SetNewTaskForms(TNewTaskForms newForms) {
    forms() = std::move(newForms);
}

const TNewTaskForms& NewTaskForms() {
    return forms();
}
