// The backup written before an update is the data section's own: the same file, with the
// attachment bytes and the counts, so a restore after a failed update brings everything back.
import { writeBackup, type WriteBackupOptions } from '../data/backupCalls';
import type { Mailbox } from '../model/types';

/** The written file's path; null outside the shell or when the shell wrote nothing. */
export async function backupBeforeUpdate(mailbox: Mailbox, options: WriteBackupOptions = {}): Promise<string | null> {
  return (await writeBackup(mailbox, options)).path;
}
