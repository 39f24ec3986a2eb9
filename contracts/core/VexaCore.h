#pragma once

// Everything of the core library in one include.
#include <vexa/core/BaseCommand.h>
#include <vexa/core/CommandManager.h>
#include <vexa/core/CreatorManager.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/ModuleObject.h>
#include <vexa/core/NetManager.h>
#include <vexa/core/NetObject.h>
#include <vexa/core/QLog.h>
#include <vexa/core/Translator.h>
#include <vexa/core/VersionManager.h>
