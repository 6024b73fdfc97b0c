// What the letter view reads and calls on the window's store, beyond the views' own seam.
import { useStore, type StoreApi } from 'zustand';
import type { LetterWindow } from '../shared/geometry';
import type { Stamp } from '../model/types';
import { useMailApi, type ViewState } from '../views/port';

type Rect = { x: number; y: number; width: number; height: number };

export interface LetterActions {
  revealId?: string | null;
  unsubscribe?(id: string): void;
  cancelScheduled?(ids: string[]): void;
  retrySend?(id: string): Promise<{ ok: boolean; code: string; detail?: string }>;
  popOut?(id: string, origin?: Rect | null): void;
  dockWindow?(id: string): void;
  focusWindow?(id: string): void;
  closeWindow?(id: string): void;
  moveWindow?(id: string, x: number, y: number): void;
  deleteRule?(id: string): void;
  saveStamp(stamp: Stamp): void;
  addEventFromMessage?(id: string, options?: { replace?: boolean }): Promise<'added' | 'replaced' | 'ask' | 'none'>;
  answerInvitation?(id: string, answer: 'accepted' | 'tentative' | 'declined', options?: { replace?: boolean }): Promise<'added' | 'replaced' | 'ask' | 'none'>;
}

export type LetterState = Omit<ViewState, 'letterWindows'> & LetterActions & { letterWindows: (Partial<LetterWindow> & { messageId: string })[] };

/** The window's store as the letter sees it (the real store holds every action above). */
export function useLetterApi(): StoreApi<LetterState> {
  return useMailApi() as unknown as StoreApi<LetterState>;
}

export function useLetter<T>(selector: (s: LetterState) => T): T {
  return useStore(useLetterApi(), selector);
}
