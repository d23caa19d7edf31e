/*
 * Applies the error box's rule for ending a message with a period.
 */
#include "ErrorBoxText.h"

std::string ErrorBoxText(std::string message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}
