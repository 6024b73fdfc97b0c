// What the back end's mail commands answer, as the page reads them.

export interface ParsedAddress {
  name: string | null;
  email: string;
}

export interface PartSummary {
  name: string;
  mime: string;
  size: number;
}

/** A message read from a server (the sync form: parts without their bytes). */
export interface ParsedSync {
  messageId: string | null;
  /** The References chain, oldest first, without angle brackets. */
  references: string[];
  subject: string;
  from: ParsedAddress[];
  to: ParsedAddress[];
  cc: ParsedAddress[];
  replyTo: ParsedAddress[];
  date: string | null;
  text: string | null;
  html: string | null;
  preview: string;
  attachments: PartSummary[];
  pgp?: { armored: string; detached?: string };
  signature?: {
    state: string;
    signer?: string;
    keyId?: string;
    fingerprint?: string;
    method?: string;
    detail?: string;
  };
}

export interface ImapFolder {
  name: string;
  delimiter: string;
  selectable: boolean;
}

export interface ImapMessage {
  folder: string;
  uid: number;
  uidValidity: number;
  flags: string[];
  size: number;
  parsed: ParsedSync;
}

export interface FolderSync {
  name: string;
  uidValidity: number;
  uids: number[];
  messages: ImapMessage[];
  inboxUids?: number[];
  /** Listed by the server but left out of its answer: to be asked for again. */
  missingUids?: number[];
  /** [uid, flags] of the messages at or below the cursor, as the server holds them now (absent: not asked). */
  knownFlags?: [number, string[]][];
}

export interface ImapSyncResult {
  folders: FolderSync[];
}

export interface FolderCursor {
  name: string;
  uidValidity: number;
  lastUid: number;
}

export interface Pop3Message {
  uidl: string;
  number: number;
  uid: number;
  size: number;
  parsed: ParsedSync;
}

export interface Pop3SyncResult {
  folder: string;
  uids: number[];
  messages: Pop3Message[];
  remaining: number[];
}

export interface AttachmentData {
  name: string;
  mime: string;
  size: number;
  dataBase64: string;
  cid: string | null;
}
