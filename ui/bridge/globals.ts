// The globals the desktop shell injects into pages of our own scheme.
export interface PelmoraChannel {
  key: string;
  label: string;
}

export interface DispatchedEvent {
  event: string;
  payload: unknown;
  source?: string;
}

export interface ShellWindow {
  __PELMORA__?: PelmoraChannel;
  __pelmoraDispatch?: (message: DispatchedEvent) => void;
  webkit?: { messageHandlers?: { pelmora?: { postMessage: (message: unknown) => Promise<unknown> } } };
}

export function shellWindow(): ShellWindow | undefined {
  return typeof window === 'undefined' ? undefined : (window as unknown as ShellWindow);
}
