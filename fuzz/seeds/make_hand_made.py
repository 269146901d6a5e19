#!/usr/bin/env python3
"""Writes the hand-made seed class files of this folder (run it here).

minimal.class      p/A extends java/lang/Object, nothing else
interface.class    the interface p/Face
every-kind.class   p/Every: every constant-pool tag, every attribute kind
                   the parser knows (StackMap with every verification
                   type, annotations with every element-value shape) and
                   two of other names
"""
import struct


def u1(x): return struct.pack('>B', x)
def u2(x): return struct.pack('>H', x)
def u4(x): return struct.pack('>I', x)


class Builder:
    def __init__(self):
        self.pool, self.next = [], 1

    def add(self, entry, slots=1):
        index = self.next
        self.pool.append(entry)
        self.next += slots
        return index

    def utf8(self, text):
        text = text.encode()
        return self.add(u1(1) + u2(len(text)) + text)

    def cls(self, name):
        return self.add(u1(7) + u2(self.utf8(name)))

    def attr(self, name, body):
        return u2(self.utf8(name)) + u4(len(body)) + body

    def build(self, flags, this, sup, interfaces, fields, methods, attrs):
        out = b'\xca\xfe\xba\xbe' + u2(0) + u2(50) + u2(self.next) + b''.join(self.pool)
        out += u2(flags) + u2(this) + u2(sup) + u2(len(interfaces)) + b''.join(u2(i) for i in interfaces)
        out += u2(len(fields)) + b''.join(fields) + u2(len(methods)) + b''.join(methods)
        return out + u2(len(attrs)) + b''.join(attrs)


def element(tag, rest):
    return u1(ord(tag)) + rest


def every_kind():
    b = Builder()
    this, sup, face = b.cls('p/Every'), b.cls('p/Base'), b.cls('p/Face')
    name, desc, fdesc = b.utf8('m'), b.utf8('()V'), b.utf8('I')
    integer = b.add(u1(3) + u4(42))
    b.add(u1(4) + u4(0x3f800000))
    b.add(u1(5) + struct.pack('>q', -2), 2)
    b.add(u1(6) + struct.pack('>d', 3.14), 2)
    b.add(u1(8) + u2(name))
    nat = b.add(u1(12) + u2(name) + u2(desc))
    b.add(u1(9) + u2(this) + u2(nat))
    methodref = b.add(u1(10) + u2(this) + u2(nat))
    b.add(u1(11) + u2(face) + u2(nat))
    b.add(u1(2) + u2(2) + u2(0x41) + u2(0xd800))
    b.add(u1(15) + u1(6) + u2(methodref))
    b.add(u1(16) + u2(desc))
    b.add(u1(17) + u2(0) + u2(nat))
    b.add(u1(18) + u2(0) + u2(nat))
    b.add(u1(19) + u2(name))
    b.add(u1(20) + u2(name))

    code = bytes([0x2a, 0xb7, 0x00, methodref, 0xb1])
    lines = b.attr('LineNumberTable', u2(1) + u2(0) + u2(7))
    locals_ = b.attr('LocalVariableTable', u2(1) + u2(0) + u2(5) + u2(name) + u2(fdesc) + u2(0))
    stack_map = b.attr('StackMap', u2(2) + u2(0) + u2(3) + u1(1) + u1(7) + u2(this) + u1(8) + u2(1)
                       + u2(1) + u1(0) + u2(4) + u2(1) + u1(6) + u2(0))
    other = b.attr('StackMapTable', u2(0))
    code_attr = b.attr('Code', u2(2) + u2(1) + u4(len(code)) + code + u2(1) + u2(0) + u2(4) + u2(4) + u2(sup)
                       + u2(4) + lines + locals_ + stack_map + other)
    annotation = (u2(fdesc) + u2(4) + u2(name) + element('I', u2(integer))
                  + u2(name) + element('e', u2(fdesc) + u2(name))
                  + u2(name) + element('[', u2(2) + element('s', u2(name)) + element('c', u2(fdesc)))
                  + u2(name) + element('@', u2(fdesc) + u2(0)))
    method = (u2(0x0101) + u2(name) + u2(desc) + u2(4) + code_attr
              + b.attr('Exceptions', u2(1) + u2(sup))
              + b.attr('RuntimeVisibleAnnotations', u2(1) + annotation)
              + b.attr('AnnotationDefault', element('J', u2(integer))))
    method2 = u2(0x0001) + u2(b.utf8('n')) + u2(desc) + u2(2) + b.attr('Synthetic', b'') + b.attr('Deprecated', b'')
    field = (u2(0x19) + u2(name) + u2(fdesc) + u2(2) + b.attr('ConstantValue', u2(integer))
             + b.attr('Signature', u2(fdesc)))
    attrs = [b.attr('SourceFile', u2(name)),
             b.attr('InnerClasses', u2(1) + u2(this) + u2(sup) + u2(name) + u2(9)),
             b.attr('EnclosingMethod', u2(sup) + u2(nat)),
             b.attr('PMGClass', u2(name) + u2(this)),
             b.attr('RuntimeInvisibleAnnotations', u2(1) + annotation),
             b.attr('Custom', b'\x01\x02\x03')]
    return b.build(0x21, this, sup, [face], [field], [method, method2], attrs)


def simple(name, flags):
    b = Builder()
    this, sup = b.cls(name), b.cls('java/lang/Object')
    return b.build(flags, this, sup, [], [], [], [])


if __name__ == '__main__':
    for file, data in (('minimal.class', simple('p/A', 0x21)), ('interface.class', simple('p/Face', 0x601)),
                       ('every-kind.class', every_kind())):
        with open(file, 'wb') as out:
            out.write(data)
