#pragma once
// The request kinds of the web link, as kept in CKyrWebCommunicationMessage::Type.
// The numbers travel with every request and are what the reply dispatch goes by.
enum WebMessageType : int {
    GET_NEW_USERS = 0,
    GET_EQUIPMENT = 1,
    GET_AVAILABLE_ACTIVITIES = 2,
    START_VISIT = 3,
    UPDATE_VISIT_ACTIVITY = 4,
    GET_LAST_VISIT = 5,
    END_VISIT = 6,
    GET_VERSION = 7,
    CREATE_VISIT_ACTIVITY = 8,
    GET_TRAININGS = 9,
    GET_UPDATED_USERS = 10,
    // A visit with its activities, read before a create is sent again: the
    // first may have been carried out although no answer came back.
    GET_VISIT = 11,
};
