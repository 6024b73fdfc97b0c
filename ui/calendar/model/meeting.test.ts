import { describe, expect, it } from 'vitest';
import { findMeetingUrl, meetingLinkOf, meetingProvider, meetingProviderLabel } from './meeting';

describe('meeting links', () => {
  it.each([
    ['https://teams.microsoft.com/l/meetup-join/19%3ameeting_abc%40thread.v2/0?context=x', 'teams', '19:meeting_abc@thread.v2'],
    ['https://teams.live.com/meet/9876543', 'teams', undefined],
    ['https://example.com/l/meetup-join/19%3ameeting_abc', 'other', undefined],
    ['https://us02web.zoom.us/j/81234567890?pwd=abc', 'zoom', '81234567890'],
    ['https://zoom.us/my/ana.perez', 'zoom', 'ana.perez'],
    ['https://zoom.us/pricing', 'other', undefined],
    ['https://meet.google.com/abc-defg-hij', 'meet', 'abc-defg-hij'],
    ['https://meet.google.com/landing', 'other', undefined],
    ['https://acme.webex.com/meet/ana', 'webex', 'ana'],
    ['https://acme.webex.com/acme/j.php?MTID=m123', 'webex', 'm123'],
    ['https://meet.jit.si/SalaDelLunes', 'jitsi', 'SalaDelLunes'],
    ['  https://example.org/x  ', 'other', undefined],
  ])('%s is %s', (url, provider, code) => {
    const link = meetingLinkOf(url);
    expect(link).toEqual({ provider, url: url.trim(), ...(code ? { code } : {}) });
  });

  it.each(['ftp://teams.microsoft.com/l/meetup-join/x', 'mailto:a@b.c', 'not a url', ''])('%s is no web link', (url) => {
    expect(meetingProvider(url)).toBeNull();
    expect(meetingLinkOf(url)).toBeNull();
  });

  it('findMeetingUrl takes the first known service and strips trailing punctuation', () => {
    expect(findMeetingUrl('Agenda at https://example.org/a (join https://zoom.us/j/123).')).toBe('https://zoom.us/j/123');
    expect(findMeetingUrl('Nada: https://example.org/a, mailto:x@y.z')).toBeNull();
    expect(findMeetingUrl('<a href="https://meet.google.com/abc-defg-hij">')).toBe('https://meet.google.com/abc-defg-hij');
  });

  it('labels providers, unknown ones as other', () => {
    expect(meetingProviderLabel('meet', 'es')).toBe('Google Meet');
    expect(meetingProviderLabel('other', 'es')).toBe('Otro');
    expect(meetingProviderLabel('skype', 'en')).toBe('Other');
  });
});
