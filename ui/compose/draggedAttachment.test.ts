import { describe, expect, it } from 'vitest';
import { parseDraggedAttachment } from './draggedAttachment';

describe('an attachment dragged from a letter', () => {
  it.each([
    ['{"id":"a1","name":"f.pdf","size":12,"kind":"pdf"}', { id: 'a1', name: 'f.pdf', size: 12, kind: 'pdf' }],
    ['{"id":"a1","name":"f.x","size":1,"kind":"<script>"}', { id: 'a1', name: 'f.x', size: 1, kind: 'other' }],
    ['{"id":"","name":"f","size":1}', null],
    ['{"id":"a","name":"f","size":-1}', null],
    ['not json', null],
    [null, null],
  ])('reads %s', (text, expected) => {
    expect(parseDraggedAttachment(text)).toEqual(expected);
  });
});
