// What the page address says this window is.
import type { ReplyKind } from '../model/types';

export interface ComposeRoute {
  kind: 'new' | 'draft' | 'reply';
  draftId: string | null;
  accountId: string | null;
  reply?: { messageId: string; dispatch: ReplyKind };
}

const param = (params: URLSearchParams, name: string): string | null => {
  const value = params.get(name);
  return value ? value : null;
};

const toParams = (search: string | URLSearchParams) => (typeof search === 'string' ? new URLSearchParams(search) : search);

export function parseComposeRoute(search: string | URLSearchParams): ComposeRoute | null {
  const params = toParams(search);
  const compose = param(params, 'compose');
  if (!compose) return null;
  const accountId = param(params, 'account');
  if (compose === 'reply') {
    const messageId = param(params, 'reply');
    if (!messageId) return null;
    const asked = param(params, 'dispatch');
    const dispatch: ReplyKind = asked === 'reply-all' || asked === 'forward' ? asked : 'reply';
    return { kind: 'reply', draftId: null, accountId, reply: { messageId, dispatch } };
  }
  if (compose === 'new') return { kind: 'new', draftId: null, accountId };
  return { kind: 'draft', draftId: compose, accountId };
}

export const letterParam = (search: string | URLSearchParams) => param(toParams(search), 'letter');
export const openParam = (search: string | URLSearchParams) => param(toParams(search), 'open');
export const surfaceParam = (search: string | URLSearchParams): 'notify' | 'event-notice' | null => {
  const value = param(toParams(search), 'surface');
  return value === 'notify' || value === 'event-notice' ? value : null;
};

export type WindowRole = 'main' | 'letter' | 'compose' | 'notice';

export function windowRole(search: string | URLSearchParams): WindowRole {
  const params = toParams(search);
  if (surfaceParam(params)) return 'notice';
  if (letterParam(params)) return 'letter';
  if (parseComposeRoute(params)) return 'compose';
  // A "surface" or "compose" parameter that names nothing valid still keeps the window off the duties.
  if (param(params, 'surface')) return 'notice';
  return 'main';
}

/** The ids a secondary window loads: its letter, its draft, or the message it answers. */
export function secondaryWindowIds(search: string | URLSearchParams, desktop: boolean): string[] {
  if (!desktop) return [];
  const params = toParams(search);
  const letter = letterParam(params);
  if (letter) return [letter];
  const route = parseComposeRoute(params);
  if (route?.kind === 'draft' && route.draftId) return [route.draftId];
  if (route?.kind === 'reply' && route.reply) return [route.reply.messageId];
  return [];
}

export function isSecondaryWindow(search: string | URLSearchParams): boolean {
  const params = toParams(search);
  return !!letterParam(params) || !!parseComposeRoute(params);
}

export const letterLabel = (messageId: string) => `letter-${messageId}`;

export function composeLabel(route: ComposeRoute): string {
  if (route.kind === 'reply' && route.reply) return `compose-reply-${route.reply.messageId}-${route.reply.dispatch}`;
  if (route.kind === 'draft' && route.draftId) return `compose-${route.draftId}`;
  return 'compose-new';
}

export function composeAddress(route: ComposeRoute): string {
  if (route.kind === 'reply' && route.reply) {
    return `index.html?compose=reply&reply=${encodeURIComponent(route.reply.messageId)}&dispatch=${route.reply.dispatch}`;
  }
  if (route.kind === 'draft' && route.draftId) return `index.html?compose=${encodeURIComponent(route.draftId)}`;
  return `index.html?compose=new${route.accountId ? `&account=${encodeURIComponent(route.accountId)}` : ''}`;
}
