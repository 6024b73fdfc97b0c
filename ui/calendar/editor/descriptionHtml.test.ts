// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { editorHtmlOf } from './descriptionHtml';

describe('the description the editor starts from', () => {
  it('escapes plain text from an invitation, keeping its lines', () => {
    expect(editorHtmlOf('<img src=x onerror=alert(1)>\nRoom "B" & co', '')).toBe('&lt;img src=x onerror=alert(1)&gt;<br>Room &quot;B&quot; &amp; co');
  });

  it('cleans stored HTML: no script, no handlers, nothing fetched from afar', () => {
    const html = editorHtmlOf('', '<p onclick="x()">Hola<script>alert(1)</script><img src="https://tracker.example/p.gif"></p>');
    expect(html).toContain('Hola');
    expect(html).not.toMatch(/script|onclick|\ssrc="https?:/);
  });
});
