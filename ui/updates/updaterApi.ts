// The updater as the page sees it: the back end's updater commands inside the shell, nothing
// outside it, or an object a test puts at window.__pelmoraUpdate.
import { invokeOk, invokeOrNull, invokeStrict, isDesktop, onShellEvent } from '../bridge/bridge';

export const builtInVersion = '1.1.22';

export type DownloadEvent = { event: 'started'; contentLength?: number | null } | { event: 'progress'; chunkLength: number } | { event: 'finished' };

export interface UpdateHandle {
  version: string;
  currentVersion: string;
  notes: string | null;
  date: string | null;
  download(onEvent: (event: DownloadEvent) => void): Promise<void>;
  install(): Promise<void>;
  close(): Promise<void>;
}

export interface UpdaterApi {
  currentVersion(): Promise<string>;
  check(): Promise<UpdateHandle | null>;
  relaunch(): Promise<boolean>;
}

interface Release {
  version: string;
  currentVersion: string;
  notes?: string | null;
  date?: string | null;
}

const checkTimeoutMs = 20_000;

function withTimeout<T>(work: Promise<T>, ms: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject('update check timed out'), ms);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

/** A handle over the back end's pending release. The package is fetched once: a second install after a failure reuses it. */
export function releaseHandle(release: Release): UpdateHandle {
  let downloaded: Promise<void> | null = null;
  return {
    version: release.version,
    currentVersion: release.currentVersion,
    notes: release.notes?.trim() || null,
    date: release.date ?? null,
    download(onEvent) {
      downloaded ??= (async () => {
        const stop = await onShellEvent<DownloadEvent>('update-download', (payload) => onEvent(payload));
        try {
          await invokeStrict('update_download', { version: release.version });
        } finally {
          stop();
        }
      })().catch((error: unknown) => {
        downloaded = null;
        throw error;
      });
      return downloaded;
    },
    async install() {
      await invokeStrict('update_install', { version: release.version });
    },
    async close() {
      await invokeOk('update_close', {});
    },
  };
}

export const updaterService: UpdaterApi = {
  async currentVersion() {
    if (!isDesktop()) return builtInVersion;
    const version = await invokeOrNull<string>('app:version', {});
    return typeof version === 'string' && version ? version : builtInVersion;
  },
  async check() {
    if (!isDesktop()) return null;
    const release = await withTimeout(invokeStrict<Release | null>('update_check', {}), checkTimeoutMs);
    return release ? releaseHandle(release) : null;
  },
  async relaunch() {
    if (!isDesktop()) return false;
    return invokeOk('process:relaunch', {});
  },
};

export function updaterApi(): UpdaterApi {
  const stand = (window as { __pelmoraUpdate?: unknown }).__pelmoraUpdate;
  return stand && typeof stand === 'object' ? (stand as UpdaterApi) : updaterService;
}
