// The shell calls the data screens make; tests hand in their own.
import { invokeOrNull, invokeStrict, isDesktop, openFolder } from '../../bridge/bridge';
import { shellFileCalls } from '../../attachments/bytes';
import type { ExportMessage } from '../../model/outgoing';
import { backupReadPicked, fileWriteCancel, writeBackup } from '../../data/backupCalls';

export interface CacheStats {
  files: number;
  bytes: number;
}

export interface DataCalls {
  desktop(): boolean;
  cacheRead(id: string, name: string): Promise<string | null>;
  cacheWrite(id: string, name: string, data: string): Promise<boolean>;
  cacheStats(): Promise<CacheStats | null>;
  cacheClear(): Promise<unknown>;
  cacheDir(): Promise<string | null>;
  openFolder(path: string): Promise<boolean>;
  /** The written path, null when the folder dialog was cancelled; a failure (a cancelled `job` too) throws. */
  exportWriteTo(format: 'mbox' | 'eml', name: string, messages: ExportMessage[], title: string, job: string): Promise<string | null>;
  /** Stops the export or backup written under `job`. */
  cancelWrite(job: string): Promise<unknown>;
  readPicked: typeof backupReadPicked;
  writeBackup: typeof writeBackup;
}

export const shellDataCalls: DataCalls = {
  desktop: isDesktop,
  cacheRead: shellFileCalls.cacheRead,
  cacheWrite: async (id, name, data) => (await shellFileCalls.cacheWrite(id, name, data)) !== null,
  cacheStats: () => invokeOrNull<CacheStats>('attachment_cache_stats'),
  cacheClear: () => invokeOrNull('attachment_cache_clear'),
  cacheDir: () => invokeOrNull<string>('attachment_cache_dir'),
  openFolder,
  exportWriteTo: (format, name, messages, title, job) => invokeStrict<string>('mail_export_write_to', { name, format, messages, title, job }),
  cancelWrite: fileWriteCancel,
  readPicked: backupReadPicked,
  writeBackup,
};
