// The back end's mail import: the file picker with its reading job, and its progress.
import { invokeOrNull, isDesktop } from '../bridge/bridge';
import { listen } from '../bridge/events';
import type { FileImport, ImportProgress } from './types';

/** The files the user picked, read; null when cancelled, outside the desktop shell or on failure. */
export async function mailImportPick(): Promise<FileImport[] | null> {
  const files = await invokeOrNull<FileImport[]>('mail_import_pick');
  // The back end answers an empty list when the dialog was cancelled.
  return Array.isArray(files) && files.length > 0 ? files : null;
}

export function onImportProgress(callback: (progress: ImportProgress) => void): () => void {
  if (!isDesktop()) return () => undefined;
  try {
    return listen<ImportProgress>('mail://import-progress', (event) => callback(event.payload));
  } catch {
    return () => undefined;
  }
}
