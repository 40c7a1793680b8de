#pragma once
#include "Commands/DataCommands.h"

namespace FileManagerCommands {

class AudioFileRecordCommand : public DataInsertCommand
{
public:
    using DataInsertCommand::DataInsertCommand;
};

}
