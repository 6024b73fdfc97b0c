// What the back end answers for each mail file the user picked.
import type { PgpBlock, PgpStatus } from '../model/types';

export interface ImportAddress {
  name?: string | null;
  email: string;
}

export interface AttachmentData {
  name: string;
  mime: string;
  size: number;
  dataBase64: string;
  cid: string | null;
}

export interface ImportedMessage {
  messageId: string | null;
  subject: string;
  from: ImportAddress[];
  to: ImportAddress[];
  cc: ImportAddress[];
  bcc: ImportAddress[];
  replyTo: ImportAddress[];
  date: string | null;
  text: string | null;
  html: string | null;
  preview: string;
  attachments: AttachmentData[];
  inline: AttachmentData[];
  /** The source folder's path (personal-folder files only). */
  folder?: string;
  pgp?: PgpBlock;
  signature?: PgpStatus;
}

export interface ImportProblem {
  code: string;
  detail: string;
}

export interface FileImport {
  file: string;
  messages: ImportedMessage[];
  problem: ImportProblem | null;
}

export interface ImportProgress {
  file: string;
  read: number;
  total: number | null;
  fileIndex: number;
  files: number;
}

export interface ImportResult {
  added: number;
  skipped: number;
  files: number;
  boxes: number;
  problems: { file: string; code: string; detail: string }[];
}
