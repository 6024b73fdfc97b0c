// Recognising an online-meeting link: its service, its code, and its name on screen.
import type { MeetingLink } from '../../model/types';

export type MeetingProvider = MeetingLink['provider'];

export const meetingProviders: readonly MeetingProvider[] = ['teams', 'zoom', 'meet', 'webex', 'jitsi', 'other'];

const TEAMS_HOSTS = new Set(['teams.microsoft.com', 'teams.live.com']);
const ZOOM_DOMAIN = 'zoom.us';
const MEET_HOST = 'meet.google.com';
const WEBEX_DOMAIN = 'webex.com';
const JITSI_HOST = 'meet.jit.si';

/** The web address put in front of a bare meeting code. */
export const GOOGLE_MEET_BASE = `https://${MEET_HOST}`;

const isOrUnder = (host: string, domain: string) => host === domain || host.endsWith(`.${domain}`);

function webUrl(text: string): URL | null {
  try {
    const url = new URL(text.trim());
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname ? url : null;
  } catch {
    return null;
  }
}

export function meetingProvider(text: string): MeetingProvider | null {
  const url = webUrl(text);
  if (!url) return null;
  const host = url.hostname.toLowerCase();
  const path = url.pathname;
  if (TEAMS_HOSTS.has(host) && (path.startsWith('/l/meetup-join/') || path.startsWith('/meet/'))) return 'teams';
  if (isOrUnder(host, ZOOM_DOMAIN) && /^\/(j|my|s|w)\//.test(path)) return 'zoom';
  if (host === MEET_HOST && /^\/[a-z0-9]{3}-[a-z0-9]{4}-[a-z0-9]{3}\/?$/i.test(path)) return 'meet';
  if (host.endsWith(`.${WEBEX_DOMAIN}`) && (path.startsWith('/meet/') || path.includes('/j.php'))) return 'webex';
  if (isOrUnder(host, JITSI_HOST)) return 'jitsi';
  return 'other';
}

function decoded(path: string): string {
  try {
    return decodeURIComponent(path);
  } catch {
    return path;
  }
}

export function meetingCode(text: string, provider: MeetingProvider): string | undefined {
  const url = webUrl(text);
  if (!url) return undefined;
  const path = decoded(url.pathname);
  const pick = (pattern: RegExp) => pattern.exec(path)?.[1];
  switch (provider) {
    case 'zoom':
      return pick(/^\/(?:j|w|s)\/([A-Za-z0-9_-]+)/) ?? pick(/^\/my\/([A-Za-z0-9_.-]+)/);
    case 'meet':
      return path.replace(/^\/+|\/+$/g, '') || undefined;
    case 'teams':
      return pick(/meetup-join\/([^/]+)/);
    case 'webex': {
      const segment = pick(/\/meet\/([^/]+)/);
      if (segment) return segment;
      for (const [name, value] of url.searchParams) if (name.toLowerCase() === 'mtid' && value) return value;
      return undefined;
    }
    case 'jitsi':
      return pick(/^\/([^/]+)/);
    default:
      return undefined;
  }
}

export function meetingLinkOf(text: string): MeetingLink | null {
  const provider = meetingProvider(text);
  if (!provider) return null;
  const code = meetingCode(text, provider);
  return { provider, url: text.trim(), ...(code ? { code } : {}) };
}

const URL_RUN = /\bhttps?:\/\/[^\s<>"'`]+/gi;
const TRAILING = /[.,;:!?)\]}>"'“”‘’»]+$/;

/** The first link in a text that belongs to a known meeting service. */
export function findMeetingUrl(text: string): string | null {
  for (const match of text.matchAll(URL_RUN)) {
    const url = match[0].replace(TRAILING, '');
    const provider = meetingProvider(url);
    if (provider && provider !== 'other') return url;
  }
  return null;
}

const labels: Record<MeetingProvider, string> = { teams: 'Teams', zoom: 'Zoom', meet: 'Google Meet', webex: 'Webex', jitsi: 'Jitsi', other: '' };

export function meetingProviderLabel(provider: string, language: 'es' | 'en' | string): string {
  const known = provider in labels && provider !== 'other' ? labels[provider as MeetingProvider] : '';
  return known || (language === 'en' ? 'Other' : 'Otro');
}
