#pragma once

// Indexes into the container image list: the 28 state images come first (index = state),
// the 27 supportive icons after them (index = 28 + icon).
constexpr int TaskStateImageCount = 28;
constexpr int SupportiveImageCount = 27;

constexpr int StateImageIndex(int state) {
    return state;
}

constexpr int IconImageIndex(int icon) {
    return TaskStateImageCount + icon;
}

constexpr int IconOrStateImageIndex(int state, int icon, bool statusIconMode) {
    return statusIconMode ? StateImageIndex(state) : IconImageIndex(icon);
}

// The list image of a container or a project record: its state in status-icon mode,
// otherwise its supportive icon.
template <class TaskRecord> constexpr int TaskImageIndex(const TaskRecord& task) {
    return IconOrStateImageIndex(task.Status, task.SupportiveIcon, task.StatusIconMode);
}

template <class PrjRecord> constexpr int PrjDataImageIndex(const PrjRecord& project) {
    return IconOrStateImageIndex(project.Status, project.SupportiveIcon, project.StatusIconMode);
}
