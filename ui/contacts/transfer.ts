// The contacts page's files: several picked files read and joined, and exports written
// through the shell (or downloaded in a plain browser).
import { backupWriteTo } from '../data/backupCalls';
import type { Contact } from '../model/types';
import { exportContacts, importContactsText, type ContactsFormat } from './files/contactsFiles';
import { contactsFileText } from './files/fileText';

export const CONTACT_FILE_TYPES = '.vcf,.vcard,.csv,.json,.ldif,.txt,text/vcard,text/csv,application/json';

export interface PickedContactsFile {
  name: string;
  bytes(): Promise<Uint8Array>;
}

/** Each file read and recognised, merged one after the other; the counts added up. */
export async function importContactFiles(
  files: readonly PickedContactsFile[],
  merge: (contacts: Contact[]) => { added: number; updated: number },
): Promise<{ merged: number; failed: number; added: number; updated: number }> {
  const out = { merged: 0, failed: 0, added: 0, updated: 0 };
  for (const file of files) {
    try {
      const result = importContactsText(file.name, contactsFileText(await file.bytes()));
      if (!result.contacts.length) {
        out.failed++;
        continue;
      }
      const counts = merge(result.contacts);
      out.merged++;
      out.added += counts.added;
      out.updated += counts.updated;
    } catch {
      out.failed++;
    }
  }
  return out;
}

export async function exportContactsFile(format: ContactsFormat, contacts: readonly Contact[], title: string): Promise<string | null> {
  const file = exportContacts(format, contacts, new Date());
  return backupWriteTo(file.name, file.contents, title, file.mime);
}
