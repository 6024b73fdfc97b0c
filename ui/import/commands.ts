// The back end's mail import: the file picker with its reading job, and its progress.
import { invokeOk, invokeOrNull, isDesktop } from '../bridge/bridge';
import { listen } from '../bridge/events';
import type { FileImport, ImportProgress } from './types';

/** The files the user picked, read; an empty list when the dialog or the reading was cancelled, null outside the desktop shell or on failure. */
export async function mailImportPick(): Promise<FileImport[] | null> {
  const files = await invokeOrNull<FileImport[]>('mail_import_pick');
  return Array.isArray(files) ? files : null;
}

/** Asks the running import to stop; it then answers no files and nothing is merged. */
export function mailImportCancel(): Promise<boolean> {
  return invokeOk('mail_import_cancel');
}

export function onImportProgress(callback: (progress: ImportProgress) => void): () => void {
  if (!isDesktop()) return () => undefined;
  try {
    return listen<ImportProgress>('mail://import-progress', (event) => callback(event.payload));
  } catch {
    return () => undefined;
  }
}
