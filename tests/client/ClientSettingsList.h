/*
 * Turns a TClientConfig into a list of "KEY=value" strings and fills one with known values, so
 * that two configurations can be compared as plain lists and a mismatch shows its key. Both
 * functions go through the same fields in the same order. A setting added to one belongs in the
 * other too, or its loss would go unnoticed.
 */
#pragma once

#include "client/session/srcClientConfig.h"

#include <string>
#include <vector>

// Every setting as "KEY=value", in file order.
inline std::vector<std::string> Settings(const TClientConfig& c) {
    auto b = [](bool v) { return std::string(v ? "1" : "0"); };
    // Generic, so that integer fields of different widths can share it; std::to_string promotes a
    // narrow type to int and still gives digits.
    auto n = [](auto v) { return std::to_string(v); };
    // Strings go in unquoted, so an empty path leaves just the key and its equals sign. Position
    // counts when two lists are compared as vectors.
    return { "PRJ_ROW=" + n(c.PrjRow), "PRJ_PAGE=" + n(c.PrjPage),
        "TEAMTASK_ROW=" + n(c.TeamTaskRow), "TASK_CATE_VISIBLE=" + b(c.TaskCateVisible),
        "A_LOGIN=" + b(c.ALogin), "SavePW=" + b(c.SavePW), "LID=" + c.LID,
        "SYS_AWAY=" + n(c.SysAway), "SAVE_MSG_LOG=" + b(c.SaveMsgLog),
        "MSG_LOG_PATH=" + c.MsgLogPath, "TRANS_FILE_PATH=" + c.TransFilePath,
        "GANT_NAME=" + b(c.GantName), "GANT_COLOR=" + b(c.GantColor),
        "GANT_TODAY=" + b(c.GantToday), "GANT_SAVE=" + b(c.GantSave),
        "GANT_SAVE_TIME=" + n(c.GantSaveTime), "DIFF_APP=" + c.DiffApp,
        "BACK_REPO_FILE=" + b(c.BackRepoFile), "REPO_TRANS_COUNT=" + n(c.RepoTransCount),
        "CHK_REPO_DIR=" + b(c.ChkRepoDir), "CHK_REPO_DIR_TIME=" + n(c.ChkRepoDirTime),
        "FAVOURITE_ALERT=" + b(c.FavouriteAlert), "FAVOURITE_ALERT_TIME=" + n(c.FavouriteAlertTime),
        "MY_TASK_CNT=" + n(c.MyTaskCnt), "MSG_ALERT=" + b(c.MsgAlert), "MSG_SND=" + b(c.MsgSnd),
        "SUSPEND_MSG_SND=" + b(c.SuspendMsgSnd), "MSG_SND_FILE=" + c.MsgSndFile,
        "ARM_SND=" + b(c.ArmSnd), "ARM_SND_FILE=" + c.ArmSndFile,
        "BUDDY_CAPTION=" + n(c.BuddyCaption), "LOG_RULE=" + c.LogRule };
}

// Every setting a value unlike its default.
inline void SetEverySetting(TClientConfig& c) {
    c.PrjRow = 31;
    c.PrjPage = 17;
    c.TeamTaskRow = 9;
    c.TaskCateVisible = false;
    // These two are the only switches set to true; the others are set to false.
    c.ALogin = true;
    c.SavePW = true;
    c.LID = "alice";
    c.SysAway = 600;
    c.SaveMsgLog = false;
    c.MsgLogPath = "/logs/msg/";
    c.TransFilePath = "/recv/";
    c.GantName = false;
    c.GantColor = false;
    c.GantToday = false;
    c.GantSave = false;
    c.GantSaveTime = 60;
    c.DiffApp = "/usr/bin/meld";
    c.BackRepoFile = false;
    c.RepoTransCount = 4;
    c.ChkRepoDir = false;
    c.ChkRepoDirTime = 900;
    c.FavouriteAlert = false;
    c.FavouriteAlertTime = 3600;
    c.MyTaskCnt = 75;
    c.MsgAlert = false;
    c.MsgSnd = false;
    c.SuspendMsgSnd = false;
    c.MsgSndFile = "/snd/a.wav";
    c.ArmSnd = false;
    c.ArmSndFile = "/snd/b.wav";
    c.BuddyCaption = 3;
    c.LogRule = "3210";
}
