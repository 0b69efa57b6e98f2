#pragma once

// Wires core's libraries to each other where a lower one calls a higher one: the start-up's database
// functions, the compacting wizard at connect, the upgrade's call-book upkeep, the wizards' resumption,
// the windows that show boxes and progress, the date boxes' message, and the status line's hint.
// app/main.cpp calls it once.
void RegisterCoreServices();

// The message of every date box that is left with a date the month does not have; part of the above.
void InstallDateTypingMessage();
