// Writing a rules file: in the desktop shell into a folder the user picks (the
// path, or null when cancelled); in a browser as a download (its name).
import { downloadText, invokeStrict, isDesktop } from '../../bridge/bridge';

export async function backupWriteTo(name: string, data: string, title: string): Promise<string | null> {
  if (!isDesktop()) {
    downloadText(name, data);
    return name;
  }
  return invokeStrict<string | null>('backup_write_to', { name, data, title });
}
