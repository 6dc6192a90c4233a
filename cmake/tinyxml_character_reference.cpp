	// tinyxml_character_reference.cpp — the branch of TiXmlBase::GetEntity that reads character
	// references in this build's copy of TinyXML; cmake/tinyxml.cmake puts it in place of the
	// original's, inside the function.
	// A character reference: "&#" and decimal digits, or "&#x" and hexadecimal digits, then ';'.
	// Read forward, so that a reference without its ';' costs only its own digits; anything else,
	// a number beyond the last code point too, is no reference and leaves the '&' to the entity
	// table and then to the text as it stands.
	if ( *(p+1) == '#' )
	{
		const bool hexadecimal = *(p+2) == 'x';
		const unsigned long base = hexadecimal ? 16 : 10;
		const char* digits = p + ( hexadecimal ? 3 : 2 );
		const char* q = digits;
		unsigned long ucs = 0;
		for ( ;; ++q )
		{
			unsigned long digit;
			if ( *q >= '0' && *q <= '9' )
				digit = *q - '0';
			else if ( hexadecimal && *q >= 'a' && *q <= 'f' )
				digit = *q - 'a' + 10;
			else if ( hexadecimal && *q >= 'A' && *q <= 'F' )
				digit = *q - 'A' + 10;
			else
				break;
			// Stops growing past the last code point instead of wrapping round to another character.
			if ( ucs <= 0x10FFFF )
				ucs = ucs * base + digit;
		}
		if ( q > digits && *q == ';' && ucs <= 0x10FFFF )
		{
			if ( encoding == TIXML_ENCODING_UTF8 )
			{
				ConvertUTF32ToUTF8( ucs, value, length );
			}
			else
			{
				*value = (char)ucs;
				*length = 1;
			}
			return q + 1;
		}
	}

