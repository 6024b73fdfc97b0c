CREATE TABLE messages (id TEXT PRIMARY KEY, subject TEXT, preview TEXT, body TEXT);
CREATE VIRTUAL TABLE message_search USING fts5(message_id UNINDEXED, subject, preview, body, from_name, from_email,
  attachments, tokenize = 'unicode61 remove_diacritics 2');
