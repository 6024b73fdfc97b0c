// The in-app stack of notices that nothing outside the page could show.
import { createStore } from 'zustand/vanilla';
import type { Notice } from './notice';

export interface NoticeStack {
  notices: Notice[];
  push(notice: Notice, limit?: number): void;
  dismiss(key: string): void;
  clear(): void;
}

export function createNoticeStore() {
  return createStore<NoticeStack>()((set, get) => ({
    notices: [],
    push(notice, limit = 3) {
      const notices = get().notices;
      if (notices.some((n) => n.content.key === notice.content.key)) return;
      set({ notices: [notice, ...notices].slice(0, Math.max(1, limit)) });
    },
    dismiss(key) {
      set({ notices: get().notices.filter((n) => n.content.key !== key) });
    },
    clear() {
      set({ notices: [] });
    },
  }));
}

export const noticeStore = createNoticeStore();
